// The web page's rules panel: each cycle's explanation goes to the page's showCycle as text,
// in one call, while the program runs; the page then waits with nothing of its own to run.
// The rules' words go once, before the first cycle.
#include "rules_panel.h"

#include <emscripten.h>

#include <cstdio>

#include "fuzzy_engine.h"

// Lines separated by '\n' to the page's Module.showRules, if the page has one.
EM_JS(void, GiveRulesToPage, (const char *lines), {
    var show = Module['showRules'];
    if (show)
        show(UTF8ToString(lines).split('\n'));
});

// The cycle's values as text, one a line, and the rule that set each strength, to the page's
// Module.showCycle, if the page has one.
EM_JS(void, GiveCycleToPage, (const char *lines, int low_rule, int med_rule, int high_rule), {
    var show = Module['showCycle'];
    if (show)
        show(UTF8ToString(lines).split('\n'), [ low_rule, med_rule, high_rule ]);
});

// Room for the seven rules in words, or for the cycle's thirteen numbers.
constexpr int kTextSize = 1024;

// Appends to text at *used, never past its end.
template <typename... Values>
static void Append(char *text, int *used, const char *format, Values... values)
{
    int written = std::snprintf(text + *used, kTextSize - *used, format, values...);
    if (written > 0)
        *used = *used + written < kTextSize ? *used + written : kTextSize - 1;
}

static void GiveRules(void)
{
    char text[kTextSize];
    int used = 0;
    for (int n = 0; n < kRuleCount; n++) {
        const FuzzyRule &rule = RULES[n];
        const char *joint = n > 0 ? "\nIF " : "IF ";
        if (rule.temperature_set != kNoSet) {
            Append(text, &used, "%stemperature is %s", joint,
                   TEMPERATURE_SET_NAMES[rule.temperature_set]);
            joint = " AND ";
        }
        if (rule.humidity_set != kNoSet)
            Append(text, &used, "%shumidity is %s", joint, HUMIDITY_SET_NAMES[rule.humidity_set]);
        Append(text, &used, " THEN fan speed is %s", FAN_SPEED_SET_NAMES[rule.fan_speed_set]);
    }
    GiveRulesToPage(text);
}

void ShowRulesPanel(float To, float Ho)
{
    static bool rules_given = false;
    if (!rules_given) {
        GiveRules();
        rules_given = true;
    }
    CycleExplanation E;
    ExplainControlCycle(To, Ho, &E);
    // Temperature, humidity and fan speed with two decimals as QUENDIS prints them; the
    // antecedents and strengths with four, which holds every product of two grades of whole
    // inputs exactly.
    char text[kTextSize];
    int used = 0;
    Append(text, &used, "%.2f\n%.2f\n%.2f", double(E.To), double(E.Ho), double(E.FSo));
    for (float antecedent : E.antecedent)
        Append(text, &used, "\n%.4f", double(antecedent));
    const float strengths[kSetsPerVariable] = {E.FS_LOW, E.FS_MED, E.FS_HIGH};
    for (float strength : strengths)
        Append(text, &used, "\n%.4f", double(strength));
    GiveCycleToPage(text, E.deciding_rule[0], E.deciding_rule[1], E.deciding_rule[2]);
}

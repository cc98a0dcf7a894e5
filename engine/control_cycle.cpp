// One cycle of the controller: fuzzify, fire the seven rules, aggregate and defuzzify.
#include "fuzzy_engine.h"

// A rule raises its consequent's strength only when its antecedent is strictly greater,
// so rules sharing a consequent are combined by maximum.
static void Fire(double antecedent, float *strength)
{
    if (antecedent > double(*strength))
        *strength = float(antecedent);
}

// Carried over between cycles; always rewritten, since some rule fires for every input.
static float FSo = 0;

void RunControlCycle(void)
{
    float To, Ho;
    GetInputs(&To, &Ho);

    float H_WET = GetMembership(Ho, H, WET);
    float H_MOIST = GetMembership(Ho, H, MOIST);
    float H_DRY = GetMembership(Ho, H, DRY);
    float T_COOL = GetMembership(To, T, COOL);
    float T_WARM = GetMembership(To, T, WARM);
    float T_HOT = GetMembership(To, T, HOT);

    float FS_HIGH = 0, FS_MED = 0, FS_LOW = 0;
    Fire(double(H_WET), &FS_HIGH);
    Fire(double(T_COOL) * double(H_DRY), &FS_MED);
    Fire(double(T_COOL) * double(H_MOIST), &FS_HIGH);
    Fire(double(T_WARM) * double(H_DRY), &FS_LOW);
    Fire(double(T_WARM) * double(H_MOIST), &FS_MED);
    Fire(double(T_HOT) * double(H_DRY), &FS_MED);
    Fire(double(T_HOT) * double(H_MOIST), &FS_HIGH);

    DoInferEngine(FS_LOW, LOW, R);
    GetMaximum(R, ZERO, O);
    DoInferEngine(FS_MED, MED, R);
    GetMaximum(R, O, O);
    DoInferEngine(FS_HIGH, HIGH, R);
    GetMaximum(R, O, O);

    DeFuzzyOutput(FS, O, &FSo);
    SetOutput(FSo);
}

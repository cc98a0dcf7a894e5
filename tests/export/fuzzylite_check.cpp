// Loads one of fuzzyfan-export's files into fuzzylite and runs it at every integer pair of
// temperature 40..120 F and humidity 20..100 %: fuzzylite's merged output set must equal the
// controller's at the five fan-speed breakpoints, and fuzzylite's centroid must lie within
// its numerical integration's error bound of the exact centroid of that set. Prints how far
// fuzzylite's and the exact centroid lie from the controller's segment-midpoint one.
//
// Usage: fuzzylite_check fll|fcl|fis FILE
#include <fl/Headers.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fuzzy_engine.h"

namespace
{

constexpr double kBreakpointTolerance = 1e-6;

// The ranges of the check: every integer input of the universes.
constexpr int kLowestTemperature = 40, kHighestTemperature = 120;
constexpr int kLowestHumidity = 20, kHighestHumidity = 100;

int g_failures = 0;

void Fail(const std::string &what)
{
    if (g_failures++ < 10)
        std::printf("FAIL: %s\n", what.c_str());
}

fl::Engine *Import(const std::string &format, const std::string &text)
{
    if (format == "fll")
        return fl::FllImporter().fromString(text);
    if (format == "fcl")
        return fl::FclImporter().fromString(text);
    if (format == "fis")
        return fl::FisImporter().fromString(text);
    return nullptr;
}

// The grade of a set given by its grades at the universe's five points, between them.
double PolylineGrade(const float *X, const float *A, double x)
{
    if (x <= X[0])
        return A[0];
    for (int i = 0; i + 1 < kSetSize; i++)
        if (x <= X[i + 1])
            return A[i] + (A[i + 1] - A[i]) * (x - X[i]) / (double(X[i + 1]) - X[i]);
    return A[kSetSize - 1];
}

// The merged output set as a fuzzy tool computes it between the breakpoints too: the largest
// of the three fan-speed sets scaled by their strengths.
struct MergedSet {
    double strength[kSetsPerVariable];

    double Grade(double x) const
    {
        double grade = 0;
        for (int s = 0; s < kSetsPerVariable; s++)
            grade = std::max(grade, strength[s] * PolylineGrade(FS, FAN_SPEED_SETS[s], x));
        return grade;
    }
};

// The exact centroid of the merged set, and what bounds the midpoint rule's error for it.
struct ExactCentroid {
    double centroid;
    double area;        // the integral of the grade
    double kink_sum;    // the sum of |slope change| over the kinks inside the range
    double moment_kink; // the sum of |x * slope change| over them
    double max_slope;   // the largest |slope|
};

// A linear piece of the merged set.
struct Piece {
    double x0, x1, slope;
};

// The merged set is linear between the breakpoints and the points where two scaled sets
// cross, so it splits into linear pieces there; each piece is integrated exactly.
ExactCentroid CentroidOf(const MergedSet &set)
{
    std::vector<Piece> pieces;
    double area = 0, moment = 0;
    for (int i = 0; i + 1 < kSetSize; i++) {
        const double a = FS[i], b = FS[i + 1];
        std::vector<double> cuts = {a, b};
        double y0[kSetsPerVariable], y1[kSetsPerVariable];
        for (int s = 0; s < kSetsPerVariable; s++) {
            y0[s] = set.strength[s] * FAN_SPEED_SETS[s][i];
            y1[s] = set.strength[s] * FAN_SPEED_SETS[s][i + 1];
        }
        for (int s = 0; s < kSetsPerVariable; s++)
            for (int r = s + 1; r < kSetsPerVariable; r++) {
                const double d0 = y0[s] - y0[r], d1 = y1[s] - y1[r];
                if ((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0))
                    cuts.push_back(a + (b - a) * d0 / (d0 - d1));
            }
        std::sort(cuts.begin(), cuts.end());
        for (std::size_t k = 0; k + 1 < cuts.size(); k++) {
            const double x0 = cuts[k], x1 = cuts[k + 1];
            if (x1 <= x0)
                continue;
            const double f0 = set.Grade(x0), f1 = set.Grade(x1);
            area += (x1 - x0) * (f0 + f1) / 2;
            moment += (x1 - x0) * (x0 * (2 * f0 + f1) + x1 * (f0 + 2 * f1)) / 6;
            pieces.push_back({x0, x1, (f1 - f0) / (x1 - x0)});
        }
    }
    ExactCentroid c = {moment / area, area, 0, 0, 0};
    for (std::size_t k = 0; k < pieces.size(); k++) {
        c.max_slope = std::max(c.max_slope, std::fabs(pieces[k].slope));
        if (k > 0) {
            const double change = std::fabs(pieces[k].slope - pieces[k - 1].slope);
            c.kink_sum += change;
            c.moment_kink += std::fabs(pieces[k].x0) * change;
        }
    }
    return c;
}

// The error bound of the midpoint rule with `resolution` steps over the fan-speed range, as
// fuzzylite's centroid integrates: a kink with slope change s costs at most s dx^2 / 8 in an
// integral, and a smooth g at most (b - a) dx^2 / 24 max |g''|, where g'' = 2 f' for x f(x).
double CentroidErrorBound(const ExactCentroid &c, int resolution)
{
    const double range = double(FS[kSetSize - 1]) - FS[0];
    const double dx = range / resolution;
    const double area_error = c.kink_sum * dx * dx / 8;
    const double moment_error = c.moment_kink * dx * dx / 8 + range * dx * dx / 12 * c.max_slope;
    // fuzzylite's sums leave out the common factor dx, which cancels.
    const double computed_area = c.area - area_error;
    return (moment_error + std::fabs(c.centroid) * area_error) / computed_area + 1e-9 * range;
}

struct Largest {
    double value = 0;
    int To = 0, Ho = 0;

    void Take(double candidate, int t, int h)
    {
        if (std::fabs(candidate) > std::fabs(value)) {
            value = candidate;
            To = t;
            Ho = h;
        }
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzzylite_check fll|fcl|fis FILE\n");
        return 2;
    }
    const std::string format = argv[1];
    std::ifstream file(argv[2]);
    std::stringstream text;
    text << file.rdbuf();
    if (!file || text.str().empty()) {
        std::printf("FAIL: cannot read %s\n", argv[2]);
        return 1;
    }

    std::unique_ptr<fl::Engine> engine;
    try {
        engine.reset(Import(format, text.str()));
    } catch (const std::exception &error) {
        std::printf("FAIL: fuzzylite rejects the %s export: %s\n", format.c_str(), error.what());
        return 1;
    }
    std::string status;
    if (engine == nullptr || !engine->isReady(&status)) {
        std::printf("FAIL: fuzzylite's engine from the %s export is not ready: %s\n",
                    format.c_str(), status.c_str());
        return 1;
    }
    if (engine->numberOfInputVariables() != 2 || engine->numberOfOutputVariables() != 1 ||
        engine->numberOfRuleBlocks() != 1 ||
        engine->getRuleBlock(0)->numberOfRules() != std::size_t(kRuleCount)) {
        std::printf("FAIL: the %s export does not hold 2 inputs, 1 output and %d rules\n",
                    format.c_str(), kRuleCount);
        return 1;
    }
    const fl::RuleBlock *rules = engine->getRuleBlock(0);
    for (std::size_t n = 0; n < rules->numberOfRules(); n++) {
        if (!rules->getRule(n)->isLoaded()) {
            std::printf("FAIL: fuzzylite cannot read rule %zu of the %s export: %s\n", n + 1,
                        format.c_str(), rules->getRule(n)->getText().c_str());
            return 1;
        }
    }
    fl::InputVariable *temperature = engine->getInputVariable("temperature");
    fl::InputVariable *humidity = engine->getInputVariable("humidity");
    fl::OutputVariable *fan_speed = engine->getOutputVariable(0);
    auto *centroid = dynamic_cast<fl::Centroid *>(fan_speed->getDefuzzifier());
    if (centroid == nullptr) {
        std::printf("FAIL: the %s export's defuzzifier is not fuzzylite's Centroid\n",
                    format.c_str());
        return 1;
    }
    const int resolution = centroid->getResolution();

    Largest breakpoint_error, fuzzylite_to_ours, exact_to_ours, fuzzylite_to_exact, bound;
    int pairs = 0;
    for (int To = kLowestTemperature; To <= kHighestTemperature; To++) {
        for (int Ho = kLowestHumidity; Ho <= kHighestHumidity; Ho++) {
            pairs++;
            temperature->setValue(To);
            humidity->setValue(Ho);
            engine->process();
            CycleExplanation E;
            ExplainControlCycle(float(To), float(Ho), &E);

            const fl::Aggregated *merged = fan_speed->fuzzyOutput();
            for (int k = 0; k < kSetSize; k++) {
                const double theirs = merged->membership(FS[k]);
                const double difference = theirs - E.O[k];
                breakpoint_error.Take(difference, To, Ho);
                if (!(std::fabs(difference) <= kBreakpointTolerance))
                    Fail("at " + std::to_string(To) + " F, " + std::to_string(Ho) +
                         " %: fuzzylite's merged set is " + std::to_string(theirs) + " at " +
                         std::to_string(FS[k]) + " rpm, the controller's " +
                         std::to_string(E.O[k]));
            }

            const MergedSet set = {{E.FS_LOW, E.FS_MED, E.FS_HIGH}};
            const ExactCentroid exact = CentroidOf(set);
            const double theirs = fan_speed->getValue();
            const double allowed = CentroidErrorBound(exact, resolution);
            fuzzylite_to_ours.Take(theirs - E.FSo, To, Ho);
            exact_to_ours.Take(exact.centroid - E.FSo, To, Ho);
            fuzzylite_to_exact.Take(theirs - exact.centroid, To, Ho);
            bound.Take(allowed, To, Ho);
            if (!(std::fabs(theirs - exact.centroid) <= allowed))
                Fail("at " + std::to_string(To) + " F, " + std::to_string(Ho) +
                     " %: fuzzylite's centroid " + std::to_string(theirs) + " rpm is not within " +
                     std::to_string(allowed) + " rpm of the exact " +
                     std::to_string(exact.centroid));
        }
    }

    std::printf("%s in fuzzylite: %d pairs, centroid with resolution %d\n", format.c_str(), pairs,
                resolution);
    auto report = [](const char *what, const Largest &l, const char *unit) {
        std::printf("  %-44s %+.6g %s (at %d F, %d %%)\n", what, l.value, unit, l.To, l.Ho);
    };
    report("merged set at the breakpoints, largest diff:", breakpoint_error, "");
    report("fuzzylite's centroid - fuzzyfan's fan speed:", fuzzylite_to_ours, "rpm");
    report("exact centroid - fuzzyfan's fan speed:", exact_to_ours, "rpm");
    report("fuzzylite's centroid - exact centroid:", fuzzylite_to_exact, "rpm");
    report("largest integration error bound:", bound, "rpm");
    if (g_failures > 0) {
        std::printf("%d checks failed\n", g_failures);
        return 1;
    }
    return 0;
}

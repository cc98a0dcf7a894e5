// The explanation of a controller cycle: the same inference as RunControlCycle, with every
// value it computes on the way kept.
#include "fuzzy_engine.h"
#include "inference.h"

void ExplainControlCycle(float To, float Ho, CycleExplanation *E)
{
    E->FSo = 0;
    inference::Infer(To, Ho, E);
}

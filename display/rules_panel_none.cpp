// No rules panel: the desktop window is the picture alone.
#include "rules_panel.h"

void ShowRulesPanel(float, float) {}

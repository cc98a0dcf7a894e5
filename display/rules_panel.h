// The latest cycle told in words beside the picture: on the web page, its rules panel and the
// line a screen reader says. A desktop build has no such page, and the call does nothing.
#ifndef DISPLAY_RULES_PANEL_H
#define DISPLAY_RULES_PANEL_H

// Shows what the controller cycle computed for the inputs To and Ho.
void ShowRulesPanel(float To, float Ho);

#endif

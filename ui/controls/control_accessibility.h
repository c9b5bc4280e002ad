#pragma once

namespace corvane {

/// Makes assistive tools see the drawn controls as what they are: the
/// switch as a check box that is on or off, a tile or tab as a radio button
/// or page tab that is selected or not, and the slider as a slider whose
/// value reads in its unit ("24 px"), with the range and steps of the
/// setting. Installed once, by the first control made; harmless to repeat.
void installControlAccessibility();

}  // namespace corvane

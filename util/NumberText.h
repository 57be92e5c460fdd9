#pragma once

#include <string>

// The shortest text that reads back as the same number: 70 -> "70", 2.5 -> "2.5". A float is
// written as a float, so 0.1f reads "0.1" rather than the digits of its double.
std::string NumberText(double value);
std::string NumberText(float value);

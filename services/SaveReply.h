#pragma once

#include <string>

// Logs the player service's answer to a write the way the cloud save reports it: "####> Save
// Succ." or "####> Save Failed." followed by the text of its "success" member in lower case.
// A reply that is not a JSON object with that member is logged as an error. True when the
// value was stored.
bool LogSaveReply(const std::string& reply);

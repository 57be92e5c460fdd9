#pragma once

#include <string_view>

// Plain stored flags (QorvGameProperty) of the cloud save.
namespace CloudFlags {

// The once-per-installation cloud read has had a real answer.
inline constexpr std::string_view did_checked_cloud_data = "did_checked_cloud_data";
// This installation has written "userinfo" to the service at least once.
inline constexpr std::string_view wrote_userinfo = "wrote_userinfo";

} // namespace CloudFlags

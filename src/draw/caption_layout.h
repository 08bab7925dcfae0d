#pragma once

#include <cstdint>

#include "saved_geometry.h"

// The caption window as it is made, before its settings are read: where it stands and its
// colour (the button face of the window layout).
namespace zentaline {

inline constexpr SavedGeometry::Rect kCaptionLayout{393, 658, 337, 130};
inline constexpr std::uint32_t kCaptionLayoutColor = 0x00F0F0F0;

}  // namespace zentaline

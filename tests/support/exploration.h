#pragma once

// Where the build defines LIGHT_EXPLORATION (under a sanitizer or an
// emulator, tests/CMakeLists.txt), the tests explore a smaller space.

#ifdef LIGHT_EXPLORATION
inline constexpr bool kLightExploration = true;
#else
inline constexpr bool kLightExploration = false;
#endif

// `light` where the tests explore a smaller space, `full` elsewhere. Both
// are evaluated: choose by kLightExploration where either costs much.
template <typename T>
constexpr T LightOrFull(T light, T full)
{
    return kLightExploration ? light : full;
}

// The movie runtime's transform state while a movie is drawn: a global stack of 96-byte elements
// (a Matrix44 and a colour transform each), and the 2D affine records the drawing uses.
#pragma once

#include <cstdint>

#include "game/pim/runtime_globals.h"

namespace pim {

struct Matrix44;   // 16 floats, row-major; 2D affine part in elements 0, 1, 4, 5, 12, 13
struct Affine2x3;  // a, b, c, d, tx, ty

// MovieTransformStack words.
constexpr uint32_t kTransformStackBase = kMovieTransformStack;          // u32: element 0
constexpr uint32_t kTransformStackBlock = kMovieTransformStack + 4;     // u32: heap block
constexpr uint32_t kTransformStackCapacity = kMovieTransformStack + 8;  // u16
constexpr uint32_t kTransformStackDepth = kMovieTransformStack + 12;    // u16: top element
constexpr uint32_t kTransformElementSize = 96;
constexpr uint32_t kElementColourMultipliers = 64;  // 4 floats
constexpr uint32_t kElementColourAddends = 80;      // 4 floats

}  // namespace pim

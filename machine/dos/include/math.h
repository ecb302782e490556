// The part of the C library's math.h the freestanding DOS build provides.
#pragma once

extern "C" double cos(double x);

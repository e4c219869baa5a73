#pragma once
// Spelling helpers of the registration tables: a row names its forward function, the inverse
// is its twin.

#define OSTREL_PAIR(name) forward##name, inverse##name
#define OSTREL_PAIR_ASM(name) Forward##name, Inverse##name

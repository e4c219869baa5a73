#pragma once
// SUPPORT_EMBED(sym, path): compiles the file at path (a string literal) into the object as the
// read-only bytes sym .. sym_end, hidden from the module's exports. Use it at namespace scope
// of a C++ unit (the compiler adds the non-executable-stack note), then declare the two symbols
// with SUPPORT_EMBEDDED(sym).

#define SUPPORT_EMBED(sym, path)                                    \
  asm(".section .rodata." #sym ",\"a\",@progbits\n"                 \
      ".balign 16\n"                                                \
      ".hidden " #sym "\n.globl " #sym "\n.type " #sym ",@object\n" \
      #sym ":\n"                                                    \
      ".incbin \"" path "\"\n"                                      \
      ".hidden " #sym "_end\n.globl " #sym "_end\n"                 \
      #sym "_end:\n"                                                \
      ".previous\n")

#define SUPPORT_EMBEDDED(sym)                                                       \
  extern "C" __attribute__((visibility("hidden"))) const unsigned char sym[];       \
  extern "C" __attribute__((visibility("hidden"))) const unsigned char sym##_end[]

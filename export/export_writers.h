// The writers of the built-in knowledge base in other fuzzy tools' formats, each to `out`.
#ifndef EXPORT_EXPORT_WRITERS_H
#define EXPORT_EXPORT_WRITERS_H

#include <cstdio>

void WriteFll(std::FILE *out); // fuzzylite's FLL
void WriteFcl(std::FILE *out); // IEC 61131-7's Fuzzy Control Language
void WriteFis(std::FILE *out); // the .fis files of MATLAB's Fuzzy Logic Toolbox

#endif

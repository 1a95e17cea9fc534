// Seed archives for ArchiveUpdateFuzz.
#include "ArchiveFuzzSupport.h"

int main(int argc, char** argv) { return pellorin::fuzz::WriteSeeds(argc, argv); }

// Writes the seed corpus of RegistryFuzz: small registry texts in the shapes Wine writes,
// and a few broken ones.
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Backslashes are escaped twice, once for C++ and once for the registry text: four here are two in
// the file, which stand for one separator in a key path. A text may hold no real NUL, since it is
// written as a C string; the \0 inside the values is a backslash and a digit. The fourth text ends
// in a continuation backslash with no line after it.
const char* const kSeeds[] = {
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n\n"
    "#arch=win64\n\n"
    "[Software\\\\Morvessa\\\\Quiveran] 1700000000\n"
    "#time=1da1b2c3d4e5f60\n"
    "\"workpath\"=\"C:\\\\Games\\\\Quiveran\\\\\"\n"
    "@=\"default\"\n",

    "WINE REGISTRY Version 2\n\n"
    "[Software\\\\Wow6432Node\\\\Morvessa\\\\Quiveran] 1700000000\n"
    "\"expand\"=str(2):\"%ProgramFiles%\\\\Quiveran\"\n"
    "\"count\"=dword:0000001f\n"
    "\"blob\"=hex:01,ff,10,20,30,40,50,60,70,80,90,a0,b0,c0,d0,e0,f0,00,11,22,33,\\\n"
    "  44,55,66\n"
    "\"wide\"=hex(2):41,00,42,00,00,00\n"
    "\"multi\"=hex(7):41,00,00,00,42,00,00,00,00,00\n",

    "WINE REGISTRY Version 2\r\n"
    "[Escapes\\\\\\x4e2d\\x6587] 1\r\n"
    "\"a\\\"b\"=\"\\a\\b\\e\\f\\n\\r\\t\\v\\101\\0\\x1F600\\xd83d\\xde00\"\r\n"
    "\"utf8\"=\"\xE6\x9B\xB4\xE6\x96\xB0\"\r\n"
    "\"str\"=str(7):\"a\\0b\"\r\n",

    "WINE REGISTRY Version 2\n"
    "[Broken\n"
    "\"lost\"=\"x\"\n"
    "[Good] 2\n"
    "\"bad\"=dword:zz\n"
    "\"badhex\"=hex(zz):01,\\\n"
    "  02\n"
    "\"unterminated\"=\"abc\n"
    "junk\n"
    "\"last\"=hex:01,\\",

    "WINE REGISTRY Version 2\n",
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: RegistrySeeds OUTDIR\n";
    return 2;
  }
  int index = 0;
  for (const char* seed : kSeeds) {
    // Binary mode keeps the \n and \r\n line ends as each text has them. The five files are
    // seed0.reg to seed4.reg.
    std::ofstream out(std::string(argv[1]) + "/seed" + std::to_string(index++) + ".reg", std::ios::binary);
    out << seed;
    if (!out) {
      std::cerr << "cannot write seed " << index << "\n";
      return 1;
    }
  }
  return 0;
}

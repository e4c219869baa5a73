// Writes the seed corpus of the chorus state fuzzer into the directory given: states the three
// editions save (factory state, and after a program switch and edits), the same in the older
// stream version, and one whose chunk carries no bank record.

#include <cstdio>
#include <string>
#include <vector>

#include "harmel-plugins/plugins/modulation/tarvin-chorus/state_fuzz.hpp"

namespace {

using namespace tarvinchorus;

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// Version 1 of a version-2 stream: no length field, the chunk runs to the end.
std::vector<uint8_t> versionOne(std::vector<uint8_t> s) {
  const std::size_t lengthAt = 14 + 12 * static_cast<std::size_t>(s[10]) + 4;
  s[6] = 1;
  s.erase(s.begin() + static_cast<long>(lengthAt), s.begin() + static_cast<long>(lengthAt + 8));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  std::vector<std::vector<uint8_t>> seeds;
  for (edition e : {edition::modern, edition::legacyOrlen, edition::generic}) {
    std::shared_ptr<processor> p = fuzz::newInstance(e);
    if (!p) return 1;
    seeds.push_back(fuzz::saveState(*p));
    p->ApplyFactoryProgram(2);
    p->Controls()[speedID]->SetNormalized(0.8);
    p->Controls()[stagesID]->SetNormalized(1);
    p->ApplyFactoryProgram(7);
    seeds.push_back(fuzz::saveState(*p));
    seeds.push_back(versionOne(seeds.back()));
  }
  // The chunk's header alone: the seed changes, the rows stay.
  std::vector<uint8_t> header = seeds.front();
  const std::size_t chunkAt = header.size() - chunkSize;
  header.resize(chunkAt + 8);
  header[chunkAt - 8] = 8;
  for (int i = 1; i < 8; ++i) header[chunkAt - 8 + i] = 0;
  seeds.push_back(header);

  for (std::size_t i = 0; i < seeds.size(); ++i) {
    const std::string path = std::string(argv[1]) + "/chorus-" + std::to_string(i) + ".bin";
    if (seeds[i].empty() || !writeFile(path, seeds[i])) {
      std::fprintf(stderr, "could not write seed %zu\n", i);
      return 1;
    }
  }
  return 0;
}

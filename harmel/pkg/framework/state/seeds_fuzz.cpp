// Writes the seed corpus of the state-stream fuzzer into the directory given: valid streams
// made by Manager::Save, and a version-1 form of one of them.

#include <cstdio>
#include <string>
#include <vector>

#include "harmel/pkg/framework/param/builder.hpp"
#include "harmel/pkg/framework/state/manager.hpp"

namespace {

using harmel::framework::param::New;
using harmel::framework::param::NewRegistry;
using harmel::framework::state::Manager;

// The file is closed even after a short write, because fclose stands to the left of the &&. Its
// result counts too: buffered bytes may reach the disk only then, so a full disk can first show up
// there.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// A failed Save gives an empty vector, which the last loop of main reports as an error instead of
// writing an empty file.
std::vector<uint8_t> save(const Manager& m) {
  support::BytesWriter w;
  if (m.Save(w)) return {};
  return w.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
    return 2;
  }
  std::string dir = argv[1];
  std::vector<std::vector<uint8_t>> seeds;

  seeds.push_back(save(Manager(NewRegistry())));

  auto reg = NewRegistry();
  // The 12 * 5 in the version-1 arithmetic below counts these five ids, so the two must change
  // together.
  for (uint32_t id : {0u, 1u, 2u, 5u, 9u}) {
    auto p = New(id, "P").Build();
    p->SetNormalized(0.1 * id);
    (void)reg->Add(p);
  }
  seeds.push_back(save(Manager(reg)));

  Manager withBlock(reg);
  withBlock.SetCustomSaveFunc([](support::Writer& w) {
    std::vector<uint8_t> chunk = {'T', 'C', '0', '1', 1, 2, 3, 4, 'P', 'B', '0', '1'};
    // From i = 37 on the product exceeds 255 and the cast keeps its low byte: 259 becomes 3.
    for (int i = 0; i < 40; ++i) chunk.push_back(static_cast<uint8_t>(i * 7));
    return support::WriteAll(w, chunk);
  });
  std::vector<uint8_t> v2 = save(withBlock);
  seeds.push_back(v2);

  // Version 1: no length field, the block runs to the end.
  std::vector<uint8_t> v1 = v2;
  // The bound is the end of the erased range: lengthAt is 14 + 60 + 4 = 78, and 78 + 8 = 86 = 26 +
  // 60. A shorter stream, an empty one included, adds no version-1 seed.
  if (v1.size() >= 26 + 12 * 5) {
    v1[6] = 1;
    size_t lengthAt = 14 + 12 * 5 + 4;
    v1.erase(v1.begin() + static_cast<long>(lengthAt), v1.begin() + static_cast<long>(lengthAt + 8));
    seeds.push_back(v1);
  }

  for (size_t i = 0; i < seeds.size(); ++i) {
    if (seeds[i].empty() || !writeFile(dir + "/seed-" + std::to_string(i) + ".bin", seeds[i])) {
      std::fprintf(stderr, "could not write seed %zu\n", i);
      return 1;
    }
  }
  return 0;
}

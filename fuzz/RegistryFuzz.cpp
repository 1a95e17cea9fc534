// Wine registry text (system.reg) as the registry reader parses it: any bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/RegistryFile.h"

namespace {

// Wants the values of every other key, so that both the decoding and the skipping of
// values are run.
class Sink : public pellorin::RegistrySink {
public:
  void Arch(std::string_view arch) override { sizes_ += arch.size(); }
  bool Key(const std::string& path) override {
    sizes_ += pellorin::NormalizeKeyPath(path).size();
    return (++keys_ & 1u) != 0;
  }
  void Value(const std::string& name, pellorin::RegistryValue value) override {
    sizes_ += name.size() + value.data.size();
    if (value.type == pellorin::REG_SZ || value.type == pellorin::REG_EXPAND_SZ)
      sizes_ += pellorin::RegistryText(value).size();
  }

private:
  std::size_t keys_ = 0;
  std::size_t sizes_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Sink sink;
  pellorin::ParseRegistryText(text, sink);
  return 0;
}

// Feeds arbitrary bytes to the lobby's frame reader and field parser, as a receive buffer
// would hold them, and checks what must always hold.
#include <cstdint>
#include <cstdlib>

#include "vexalobby/message.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vexalobby::Bytes buffer(data, data + size);
  vexalobby::Message message;
  while (true) {
    const std::size_t before = buffer.size();
    if (!vexalobby::TakeMessage(buffer, message)) {
      Check(buffer.size() == before);
      break;
    }
    // Every frame takes at least its header and exactly what its length word says.
    Check(message.command.size() == 4 && message.code.size() == 4);
    Check(before - buffer.size() == vexalobby::kHeaderSize + message.payload.size());

    const vexalobby::FieldMap fields = vexalobby::ParseFields(message.payload);
    // What was parsed once formats and parses back to the same fields.
    const std::string text = vexalobby::FormatFields(fields);
    Check(vexalobby::ParseFields(text) == fields);
    // A frame built from the message reads back as the message.
    vexalobby::Bytes frame = vexalobby::Encode(message.command, message.payload, message.code);
    vexalobby::Message again;
    Check(vexalobby::TakeMessage(frame, again) && frame.empty());
    Check(again.command == message.command && again.code == message.code &&
          again.payload == message.payload);
    const std::string line = vexalobby::Printable(message.payload);
    Check(line.find('\n') == std::string::npos);
  }
  const std::string rest(buffer.begin(), buffer.end());
  vexalobby::ParseFields(rest);
  vexalobby::Printable(rest);
  return 0;
}

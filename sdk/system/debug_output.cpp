// The system library's debug output: a NUL-terminated 8-bit text goes to the "debug" log.
#include <cstring>
#include <string>

#include "rex/logging.h"
#include "rex/memory/be.h"
#include "rex/ppc/context.h"
#include "skarvel_pch.h"

// r3 = text.
PPC_FUNC_IMPL(__imp__sub_825B3AA8) {
  const uint32_t text = ctx.r3.u32;
  if (!text) return;
  const char* p = reinterpret_cast<const char*>(rex::GuestToHost(base, text));
  std::string line(p, strnlen(p, 64 * 1024));
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  rex::GetLoggerRaw("debug")->info("{}", line);
}

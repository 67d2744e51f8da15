// The in-memory log capture behind the console overlay.
#include "rex/ui/log_capture_sink.h"

#include <gtest/gtest.h>
#include <spdlog/logger.h>

namespace {

TEST(LogCaptureSink, RingKeepsTheNewest2048LinesInOrder) {
  auto sink = std::make_shared<rex::LogCaptureSink>();
  sink->set_pattern("%v");
  spdlog::logger logger("cpu", sink);
  logger.set_level(spdlog::level::trace);
  for (int i = 1; i <= 2049; ++i) logger.info("line {}", i);
  logger.warn("line 2050");

  EXPECT_EQ(sink->count(), 2048u);
  EXPECT_EQ(sink->total(), 2050u);
  auto entries = sink->Snapshot();
  ASSERT_EQ(entries.size(), 2048u);
  EXPECT_EQ(entries.front().line, "line 3");  // lines 1 and 2 were overwritten first
  EXPECT_EQ(entries[2046].line, "line 2049");
  EXPECT_EQ(entries.back().line, "line 2050");
  EXPECT_EQ(entries.back().level, spdlog::level::warn);
  EXPECT_EQ(entries.back().category, "cpu");
}

TEST(LogCaptureSink, StoresLinesWithoutTrailingLineEnds) {
  auto sink = std::make_shared<rex::LogCaptureSink>();
  sink->set_pattern("[%n] %v");  // the formatter itself ends every line with a line feed
  spdlog::logger logger("core", sink);
  logger.info("ends in crlf\r\n");
  logger.info("inner\r\nbreak stays");
  auto entries = sink->Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].line, "[core] ends in crlf");
  EXPECT_EQ(entries[1].line, "[core] inner\r\nbreak stays");
  EXPECT_EQ(sink->total(), 2u);
}

}  // namespace

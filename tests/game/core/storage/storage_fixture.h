// A storage worker fixture over the console's real content and file stand-ins: a temporary user
// data root, the storage context with its three file slots at the address the worker reads, the
// root names, prefixes and path formats of the game image, and a directory-root device.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/core/storage/storage_service_records.h"
#include "rex/filesystem/vfs.h"
#include "rex/kernel/content.h"
#include "rex/ppc/call.h"
#include "skarvel_pch.h"
#include "support/kernel_fixture.h"
#include "support/temp_folder.h"

namespace morvane::test {

class StorageWorkerTest : public KernelTest {
 protected:
  static constexpr uint32_t kTitleId = 0x4B530001;
  static constexpr uint32_t kDevice = 1;

  StorageWorkerTest()
      : manager_(std::make_unique<rex::kernel::ContentManager>(folder_.path() / "content")) {
    rex::kernel::set_content_manager(manager_.get());
    kernel().set_title_id(kTitleId);
    std::filesystem::create_directories(folder_.path() / "hdd" / "saves");
    rex::filesystem::MountDevice("hddsave", folder_.path() / "hdd", {});
    // Texts of the image (inexact stand-ins: any root name and separators the services take).
    for (uint32_t a : {0x8207BE30u, 0x8207BE40u, 0x8207BE48u, 0x8207BE64u, 0x8207BE6Cu}) {
      PlaceText(a, "save");
    }
    PlaceText(0x8207BE24, "save:\\");
    PlaceText(0x8207BE58, "save:\\");
    PlaceText(0x8207BE1C, "%s%s");
    PlaceText(0x8207BE74, "%s%s");
    PlaceText(0x8207BEC0, "~%05X");
    // The file slots' class table: release and prepare.
    PlaceU32(0x8207C0B8, 0x82096068);
    PlaceU32(0x8207C0B8 + 4, 0x82096098);

    context = Alloc(storage_service::kContextSize);
    PlaceU32(storage_service::kContextHolder, context);
    PlaceU32(context + 8, 0);  // user 0 is signed in
    for (uint32_t slot : storage_service::kFileSlots) {
      PlaceU32(context + slot, 0x8207C0B8);
      PlaceU32(context + slot + 40, 1);
    }
    PlaceU32(context + 812, 0xFFFFFFFF);
    PlaceU32(context + 816, 0xFFFFFFFF);
    PlaceU32(context + 860, Text("hddsave:\\saves\\"));
  }
  ~StorageWorkerTest() override {
    rex::filesystem::UnmountDevice("save");
    rex::filesystem::UnmountDevice("hddsave");
    rex::kernel::set_content_manager(nullptr);
  }

  // The formats of a directory root's file paths, placed only where a test uses them: they run
  // into the root names that follow them in the image.
  void PlaceFileFormats() {
    PlaceText(0x8207BE38, "%s%s\\%s");
    PlaceText(0x8207BE50, "%s%s\\%s");
  }

  void PlaceText(uint32_t a, const std::string& text) {
    PlaceBytes(a, text.c_str(), text.size() + 1);
  }
  uint32_t Text(const std::string& text) {
    const uint32_t a = Alloc(static_cast<uint32_t>(text.size()) + 1);
    PlaceText(a, text);
    return a;
  }
  uint32_t Wide(const std::u16string& text) {
    const uint32_t a = Alloc(2 * static_cast<uint32_t>(text.size()) + 2);
    for (size_t i = 0; i < text.size(); ++i) PlaceU16(a + 2 * uint32_t(i), text[i]);
    return a;
  }
  std::string Narrow(uint32_t a) const {
    return reinterpret_cast<const char*>(rex::GuestToHost(base(), a));
  }
  uint32_t Triple(uint32_t id, uint32_t kind, uint32_t third = 0x5151) {
    const uint32_t a = Alloc(12);
    PlaceU32(a, id);
    PlaceU32(a + 4, kind);
    PlaceU32(a + 8, third);
    return a;
  }
  // A `SaveNameRecord`: file name (or none), display name cell, thumbnail image and size.
  uint32_t NameRecord(const std::string& file, const std::u16string& display, uint32_t image = 0,
                      uint32_t image_size = 0) {
    const uint32_t record = Alloc(20);
    const uint32_t cell = Alloc(12);
    PlaceU32(cell, Wide(display));
    PlaceU32(cell + 4, image);
    PlaceU32(cell + 8, image_size);
    PlaceU32(record, file.empty() ? 0 : Text(file));
    PlaceU32(record + 4, 0x0A0B0C0D);
    PlaceU32(record + 8, cell);
    PlaceU32(record + 12, 0);
    PlaceU32(record + 16, 0);
    return record;
  }

  // Open (flags: 0x200 create, 1 read, 2 write): the outcome and what was written to *out.
  std::pair<uint32_t, uint32_t> Open(uint32_t device, uint32_t name, uint32_t flags) {
    const uint32_t out = Alloc(4);
    PlaceU32(out, 0xDDDDDDDD);
    const uint32_t outcome =
        rex::ppc::Call(ctx, base(), sub_820962D0, context, device, name, out, flags).u32();
    return {outcome, U32(out)};
  }
  uint32_t Close(uint32_t slot_field) {
    return rex::ppc::Call(ctx, base(), sub_82096788, context, slot_field).u32();
  }
  uint32_t Handle(uint32_t slot_field) const { return U32(slot_field - 4 + 48); }
  void Write(uint32_t slot_field, const std::vector<uint8_t>& bytes) {
    const uint32_t buffer = Alloc(uint32_t(bytes.size()) + 1), done = Alloc(4);
    PlaceBytes(buffer, bytes.data(), bytes.size());
    ASSERT_NE(rex::ppc::Call(ctx, base(), sub_825AF1C8, Handle(slot_field), buffer,
                             uint32_t(bytes.size()), done, 0u)
                  .u32(),
              0u);
  }
  std::vector<uint8_t> Read(uint32_t slot_field, uint32_t size) {
    const uint32_t buffer = Alloc(size + 16), done = Alloc(4);
    rex::ppc::Call(ctx, base(), sub_825AF500, Handle(slot_field), buffer, size + 16, done, 0u);
    const uint8_t* p = rex::GuestToHost(base(), buffer);
    return std::vector<uint8_t>(p, p + U32(done));
  }

  TempFolder folder_;
  std::unique_ptr<rex::kernel::ContentManager> manager_;
  uint32_t context = 0;
};

}  // namespace morvane::test

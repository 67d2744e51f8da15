// Reading guest images in the XEX2 container: what loads, and a clear refusal for the rest.
#include "rex/system/xex_image.h"

#include <gtest/gtest.h>

#include <functional>

#include "rex/system/status.h"
#include "support/xex_builder.h"

namespace {

using morvane::test::BuildXex2;
using morvane::test::XexSpec;

TEST(XexImage, PlainImageGivesEntryBaseSizeAndTitle) {
  XexSpec spec;
  spec.entry_point = 0x82000400;
  spec.title_id = 0x4D5307E6;
  std::vector<uint8_t> file = BuildXex2(spec);
  rex::system::XexImage image;
  std::string why;
  ASSERT_EQ(rex::system::ParseXex2(file, &image, &why), rex::X_STATUS_SUCCESS) << why;
  EXPECT_EQ(image.entry_point, 0x82000400u);
  EXPECT_EQ(image.image_base, 0x82000000u);
  EXPECT_EQ(image.title_id, 0x4D5307E6u);
  EXPECT_EQ(image.base_file_offset, 0x1000u);
  EXPECT_EQ(image.base_file_size, 0x2000u);
  EXPECT_EQ(image.image_size, 0x2000u);
}

TEST(XexImage, SecurityInfoSuppliesBaseAndSizeWhenHeadersDoNot) {
  XexSpec spec;
  spec.has_image_base = false;
  spec.has_security_info = true;
  spec.security_load_address = 0x82000000;
  spec.security_image_size = 0x10000;
  spec.entry_point = 0x82008000;  // beyond the stored bytes, inside the image
  rex::system::XexImage image;
  std::string why;
  ASSERT_EQ(rex::system::ParseXex2(BuildXex2(spec), &image, &why), rex::X_STATUS_SUCCESS) << why;
  EXPECT_EQ(image.image_base, 0x82000000u);
  EXPECT_EQ(image.image_size, 0x10000u);
}

struct BadImage {
  const char* name;
  std::function<std::vector<uint8_t>()> make;
  uint32_t status;
  const char* reason;
};

std::vector<uint8_t> With(std::function<void(XexSpec&)> change) {
  XexSpec spec;
  change(spec);
  return BuildXex2(spec);
}

class XexImageRefuses : public ::testing::TestWithParam<BadImage> {};

TEST_P(XexImageRefuses, WithStatusAndReason) {
  const BadImage& c = GetParam();
  rex::system::XexImage image;
  std::string why;
  EXPECT_EQ(rex::system::ParseXex2(c.make(), &image, &why), c.status);
  EXPECT_NE(why.find(c.reason), std::string::npos) << why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XexImageRefuses,
    ::testing::Values(
        BadImage{"Empty", [] { return std::vector<uint8_t>{}; }, rex::X_STATUS_INVALID_IMAGE_FORMAT,
                 "no XEX2 signature"},
        BadImage{"OtherMagic",
                 [] {
                   auto f = With([](XexSpec&) {});
                   f[3] = '1';
                   return f;
                 },
                 rex::X_STATUS_INVALID_IMAGE_FORMAT, "no XEX2 signature"},
        BadImage{"HeaderOnly",
                 [] {
                   auto f = With([](XexSpec&) {});
                   f.resize(0x10);
                   return f;
                 },
                 rex::X_STATUS_INVALID_IMAGE_FORMAT, "truncated"},
        BadImage{"HeaderTableTooLong",
                 [] {
                   auto f = With([](XexSpec&) {});
                   f[20] = 0x7F;
                   return f;
                 },
                 rex::X_STATUS_INVALID_IMAGE_FORMAT, "optional header table"},
        BadImage{"BaseFileOutsideFile",
                 [] {
                   auto f = With([](XexSpec&) {});
                   f[8] = 0x40;
                   return f;
                 },
                 rex::X_STATUS_INVALID_IMAGE_FORMAT, "base file offset"},
        BadImage{"Compressed", [] { return With([](XexSpec& s) { s.compression = 1; }); },
                 rex::X_STATUS_NOT_SUPPORTED, "compressed (type 1)"},
        BadImage{"LzxCompressed", [] { return With([](XexSpec& s) { s.compression = 2; }); },
                 rex::X_STATUS_NOT_SUPPORTED, "compressed (type 2)"},
        BadImage{"Encrypted", [] { return With([](XexSpec& s) { s.encryption = 1; }); },
                 rex::X_STATUS_NOT_SUPPORTED, "encrypted"},
        BadImage{"NoEntryPoint", [] { return With([](XexSpec& s) { s.has_entry_point = false; }); },
                 rex::X_STATUS_INVALID_IMAGE_FORMAT, "no entry point"},
        BadImage{"NoImageBase", [] { return With([](XexSpec& s) { s.has_image_base = false; }); },
                 rex::X_STATUS_INVALID_IMAGE_FORMAT, "no image base"},
        BadImage{"EntryOutsideImage",
                 [] { return With([](XexSpec& s) { s.entry_point = 0x83000000; }); },
                 rex::X_STATUS_INVALID_IMAGE_FORMAT, "entry point 0x83000000 lies outside"},
        BadImage{"PastAddressSpace",
                 [] {
                   return With([](XexSpec& s) {
                     s.image_base = 0xFFFFF000;
                     s.entry_point = 0xFFFFF000;
                   });
                 },
                 rex::X_STATUS_INVALID_IMAGE_FORMAT, "past the guest address space"}),
    [](const ::testing::TestParamInfo<BadImage>& info) { return std::string(info.param.name); });

}  // namespace

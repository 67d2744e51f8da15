// Start values of the globals that the initialisers from 0x825C1010 to 0x825C1EF0 set: single
// floats, class tables of two static arrays, a vector, the two rendering buffers, the material
// table object, the rendering heap, and exit functions registered on their own.
#include "game/core/globals/initialiser_families.h"
#include "game/core/globals/rounded_copy.h"
#include "game/core/platform/game_heap.h"
#include "skarvel_pch.h"

using namespace globals;

namespace {
constexpr uint32_t kRenderAllocator = 0x82A49320;  // `HeapAllocator` of the rendering code
constexpr uint32_t kMaterialTable = 0x829243D0;

// The rendering buffers: +0 a word, +4 and +8 the two blocks.
constexpr uint32_t kBuffers = 0x82A48944;
constexpr uint32_t kSmallBufferSize = 0x6000;
constexpr uint32_t kLargeBufferSize = 0x78000;
constexpr uint32_t kBufferAttributes = 0xAC678000;
}  // namespace

PPC_FUNC_IMPL(__imp__sub_825C1010) { CopyFloat(base, 0x8281E258, 0x825E6BB4); }
PPC_FUNC_IMPL(__imp__sub_825C1028) { StoreSum(base, 0x8281E264, 0x825E6BB8, 0x8281E258); }
PPC_FUNC_IMPL(__imp__sub_825C1048) { StoreSum(base, 0x827A7DA8, 0x825E6BBC, 0x8281E264); }
PPC_FUNC_IMPL(__imp__sub_825C1068) { StoreDifference(base, 0x8281E25C, 0x825E6BC4, 0x8200D5D0); }
PPC_FUNC_IMPL(__imp__sub_825C10D0) { StoreProduct(base, 0x8281E270, 0x825E6BC0, 0x825E6BCC); }
PPC_FUNC_IMPL(__imp__sub_825C1128) { StoreProduct(base, 0x82821600, 0x825E7298, 0x82011724); }
PPC_FUNC_IMPL(__imp__sub_825C1260) { StoreProduct(base, 0x828E3E20, 0x825E8048, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C1280) { StoreProduct(base, 0x828E3E18, 0x825E8048, 0x820130A4); }
PPC_FUNC_IMPL(__imp__sub_825C12E0) { StoreDifference(base, 0x828265D4, 0x825E80A4, 0x82012E60); }
PPC_FUNC_IMPL(__imp__sub_825C1318) { StoreProduct(base, 0x828265DC, 0x825E80A4, 0x82012E6C); }
PPC_FUNC_IMPL(__imp__sub_825C1358) { StoreDifference(base, 0x82825DD0, 0x825E80A4, 0x828265D8); }
// Class table of each element of the static array at 0x82825DD8 (five of 352 bytes).
PPC_FUNC_IMPL(__imp__sub_825C13E0) { StoreWordEvery(base, 0x82825DD8, 352, 5, 0x820145C8); }
// Class table of each element of the static array at 0x828264B8 (five of 56 bytes).
PPC_FUNC_IMPL(__imp__sub_825C1408) { StoreWordEvery(base, 0x828264B8, 56, 5, 0x82013ECC); }
PPC_FUNC_IMPL(__imp__sub_825C1430) { StoreProduct(base, 0x828E4804, 0x825EC2A8, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C1568) { CopyFloat(base, 0x828E47E8, 0x82695838); }
PPC_FUNC_IMPL(__imp__sub_825C1580) { StoreProduct(base, 0x82A4985C, 0x825EF338, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C15A0) { StoreProduct(base, 0x82A49838, 0x825EF338, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C15C0) { StoreSum(base, 0x82A49854, 0x825EF374, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C1600) { StoreDifference(base, 0x829D617C, 0x825EF394, 0x8201BE2C); }
PPC_FUNC_IMPL(__imp__sub_825C1658) { StoreProduct(base, 0x82A47EFC, 0x825EF394, 0x8200FD88); }
PPC_FUNC_IMPL(__imp__sub_825C1698) { StoreQuotient(base, 0x829230B4, 0x82000B34, 0x825EF3A4); }
PPC_FUNC_IMPL(__imp__sub_825C1788) { StoreProduct(base, 0x82A49318, 0x825EC4D0, 0x8200FBE4); }
// The two rendering buffers; the exit function releases them.
PPC_FUNC_IMPL(__imp__sub_825C1888) {
  StoreWord(base, kBuffers + 4,
            rex::ppc::Call(ctx, base, sub_821F8968, kSmallBufferSize, kBufferAttributes).u32());
  StoreWord(base, kBuffers + 8,
            rex::ppc::Call(ctx, base, sub_821F8968, kLargeBufferSize, kBufferAttributes).u32());
  StoreWord(base, kBuffers, 0);
  RegisterExit(ctx, base, 0x825C6758);
}
// One float loaded once into four: the first as loaded, the others through a rounding.
PPC_FUNC_IMPL(__imp__sub_825C1918) {
  CopyFloat(base, 0x82A49B80, 0x825EF958);
  for (uint32_t k = 1; k < 4; ++k) CopyFloatRounded(base, 0x82A49B80 + 4 * k, 0x825EF958);
}
PPC_FUNC_IMPL(__imp__sub_825C1968) { rex::ppc::Call(ctx, base, sub_8216AB38, kMaterialTable); }
// The rendering heap, set up empty; the exit function tears it down.
PPC_FUNC_IMPL(__imp__sub_825C19D8) {
  SetUpHeapState(ctx, base, kRenderAllocator + game_heap::kAllocatorState);
  RegisterExit(ctx, base, 0x825C68C0);
}
// Initialisers that only register the exit function of an object the image constructs.
PPC_FUNC_IMPL(__imp__sub_825C1A48) { RegisterExit(ctx, base, 0x825C68D0); }
PPC_FUNC_IMPL(__imp__sub_825C1A58) { RegisterExit(ctx, base, 0x825C67A0); }
PPC_FUNC_IMPL(__imp__sub_825C1A78) { RegisterExit(ctx, base, 0x825C67C8); }
PPC_FUNC_IMPL(__imp__sub_825C1A88) { RegisterExit(ctx, base, 0x825C67D0); }
PPC_FUNC_IMPL(__imp__sub_825C1A98) { RegisterExit(ctx, base, 0x825C67D8); }
PPC_FUNC_IMPL(__imp__sub_825C1AB8) { RegisterExit(ctx, base, 0x825C67E8); }
PPC_FUNC_IMPL(__imp__sub_825C1AC8) { RegisterExit(ctx, base, 0x825C67F0); }
PPC_FUNC_IMPL(__imp__sub_825C1AE8) { RegisterExit(ctx, base, 0x825C6800); }
PPC_FUNC_IMPL(__imp__sub_825C1B48) { RegisterExit(ctx, base, 0x825C6828); }
PPC_FUNC_IMPL(__imp__sub_825C1B98) { RegisterExit(ctx, base, 0x825C6840); }
PPC_FUNC_IMPL(__imp__sub_825C1BA8) { RegisterExit(ctx, base, 0x825C6848); }
PPC_FUNC_IMPL(__imp__sub_825C1BB8) { RegisterExit(ctx, base, 0x825C6850); }
PPC_FUNC_IMPL(__imp__sub_825C1BE8) { RegisterExit(ctx, base, 0x825C6888); }
PPC_FUNC_IMPL(__imp__sub_825C1BF8) { RegisterExit(ctx, base, 0x825C6890); }
PPC_FUNC_IMPL(__imp__sub_825C1C08) { RegisterExit(ctx, base, 0x825C6898); }
PPC_FUNC_IMPL(__imp__sub_825C1C38) { RegisterExit(ctx, base, 0x825C68B0); }
PPC_FUNC_IMPL(__imp__sub_825C1C48) { RegisterExit(ctx, base, 0x825C68B8); }
PPC_FUNC_IMPL(__imp__sub_825C1C58) { StoreProduct(base, 0x82A51FE4, 0x825F4B38, 0x8200ED80); }
PPC_FUNC_IMPL(__imp__sub_825C1C78) { StoreProduct(base, 0x82A51E18, 0x825F4B38, 0x8202C504); }
PPC_FUNC_IMPL(__imp__sub_825C1C98) { StoreSum(base, 0x82A51EDC, 0x825F4B74, 0x82000B38); }
PPC_FUNC_IMPL(__imp__sub_825C1CF8) { CopyFloat(base, 0x82A50248, 0x825F4B9C); }
PPC_FUNC_IMPL(__imp__sub_825C1D10) { StoreProduct(base, 0x82A51BD4, 0x825F4B94, 0x820063D8); }
PPC_FUNC_IMPL(__imp__sub_825C1DF0) { StoreProduct(base, 0x82A51078, 0x82A50140, 0x8200F970); }
PPC_FUNC_IMPL(__imp__sub_825C1E30) { StoreQuotient(base, 0x82A50628, 0x82000B30, 0x82A50140); }
PPC_FUNC_IMPL(__imp__sub_825C1EF0) { StoreQuotient(base, 0x82A4F0D4, 0x8200F9A4, 0x82A50140); }

// The one home of the stb implementations the font tools use. stb_truetype's asserts check
// conditions that hostile font data can break; they stay off so that such data is rejected by
// the checks around it instead of ending the program.
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

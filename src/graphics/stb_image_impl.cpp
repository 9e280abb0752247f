// The image decoder's one compiled copy for the whole client.
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

// The entry of the module that holds the picture code and links cairo.
#include "output/PictureModule.h"

extern "C" __attribute__((visibility("default"))) const PictureModule wav2midi_picture_module{&pictureBytes};

// The entry of the module that holds the decoder and links libsndfile.
#include "input/SoundFileModule.h"

extern "C" __attribute__((visibility("default"))) const SoundFileModule wav2midi_sound_file_module{&decodeSoundFile,
                                                                                                   &decodeSoundBytes};

// The fixed file tables of a stage: mesh slots, texture ids and sound slots, in load order.
#include "stage/stage_types.h"

// Gives the stage's resource numbers their file names. An entry's position is its id or slot, so
// the order has to match the enums in stage_types.h: z2.x stands at 2, which is kMeshZako2. The
// arrays are const and get external linkage from the header's extern declarations, so the include
// must stay.
const char* const kStageMeshFiles[kStageMeshCount] = {
    "z1.x", "m3.x", "z2.x", "z1arm.x", "p1.x", "misairu.x", "kikyu.x", "kp.x",
};

// gun.bmp has to stay at position 14, kGunTextureId. The digit images run without a gap from 44,
// so 7.png is 51.
const char* const kStageTextureFiles[kStageTextureCount] = {
    "n1.png",     "n2.png",        "n3.png",    "n4.png",    "s1.png",    "s2.png",
    "s3.png",     "s4.png",        "s5.png",    "s6.png",    "s7.png",    "s8.png",
    "s9.png",     "cursor.png",    "gun.bmp",   "k1.png",    "k3.png",    "explode.png",
    "echo.bmp",   "shine.png",     "burner.png", "smoke.png", "lock.png",  "hanabi.png",
    "ea11.png",   "ea12.png",      "ea13.png",  "ea14.png",  "ea21.png",  "ea22.png",
    "ea24.png",   "ea31.png",      "ea32.png",  "ea33.png",  "ea34.png",  "hu1.png",
    "hu2.png",    "hu3.png",       "hu4.png",   "hu5.png",   "hu6.png",   "hahen.png",
    "geki.png",   "x2.png",        "0.png",     "1.png",     "2.png",     "3.png",
    "4.png",      "5.png",         "6.png",     "7.png",     "8.png",     "9.png",
    "za.png",     "water2.bmp",    "wave1.bmp", "ts.png",    "n5.png",    "nami.png",
    "b4.png",     "b5.png",        "b6.png",    "b7.png",    "hit.png",   "water_wall.bmp",
    "clear.png",  "ri.png",        "ring.png",  "tekitama.png", "buku.png", "tya2.png",
};

// Fills slots 0 to 15; g_SoundSlots has 20.
const char* const kStageSoundFiles[kStageSoundCount] = {
    "bom.wav",      "gun2.wav",     "explodes.wav", "explode2.wav",
    "gun_hit.wav",  "kaifuku.wav",  "missilefire.wav", "shake.wav",
    "z1bom.wav",    "z1charge.wav", "pingpong.wav", "jet.wav",
    "laser.wav",    "gun.wav",      "buhii.wav",    "gatu.wav",
};

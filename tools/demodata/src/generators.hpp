// The generator's parts, one per kind of content; main runs them in this order.
#pragma once
#include "output.hpp"

namespace dd {

void WriteSettings(Output& out);       // InitApp.ini (scripts.cpp)
void WriteScripts(Output& out);        // DATA/script.list and the scripts
void WriteStageFiles(Output& out);     // DATA/stage1.txt .. stage3.txt
void WriteHudImages(Output& out);      // instrument cluster, bars, digits, cursor, icons
void WriteEffectImages(Output& out);   // explosions, sparks, smoke, water, bullets
void WriteScreenImages(Output& out);   // logo, title letters, menu, adventure pictures, masks
void WriteStageMeshes(Output& out);    // DATA/xfile and the textures beside the meshes
void WriteBossModels(Output& out);     // DATA/MDF: model trees, part meshes, textures
void WriteSoundEffects(Output& out);   // WAVE effects of the stage and the result scene
void WriteMusic(Output& out);          // Ogg Vorbis loops and the streamed boss WAVE

}  // namespace dd

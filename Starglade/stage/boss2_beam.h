// The sea creature's eye beam: a 130-frame shot that gathers glowing points and spark lines
// around its owner (the eye's world matrix), freezes its aim at frame 80 and stands a
// camera-facing beam of light in front of it from frame 91 to 130. While it stands, any
// position within `radius` of the beam's plane (through the owner's current position) is hit:
// the beam's length and width play no part in the test.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

constexpr int kBeamPointCount = 25;
constexpr BYTE kBeamShotFrames = 130;
constexpr BYTE kBeamAimFrame = 80;
constexpr BYTE kBeamLinesEnd = 85;   // spark lines are drawn before this frame
constexpr BYTE kBeamFireAfter = 90;  // frames 91 to 130 fire

class Boss2Beam {
 public:
  Boss2Beam();

  // Starts a shot that follows *owner (which must outlive it). Arm only an idle beam.
  void Arm(const D3DXMATRIX* owner);
  // One frame of the shot; width: the quad's scale across the beam. Idle: nothing.
  void Update(float width);
  // The spark lines, while the shot is before frame 85.
  void Draw(IDirect3DDevice9* device);
  // 1 while the shot fires and position lies within radius of the beam's plane.
  BOOL HitTest(D3DXVECTOR3 position, float radius);
  // The plane's two normals from the current quad; Update calls it at frame 91.
  void BuildPlanes();

  D3DXMATRIX fireMatrix;
  D3DXMATRIX quadMatrix;
  D3DXVECTOR3 chargeOffsets[kBeamPointCount];
  D3DXVECTOR3 sparkEnds[kBeamPointCount];
  D3DXVECTOR3 planeNormal;
  D3DXVECTOR3 oppositeNormal;
  const D3DXMATRIX* owner;  // borrowed
  BYTE shotFrame;           // 0 idle, 1 to 130
};

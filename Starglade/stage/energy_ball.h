// The energy ball: the weapon of each of the airship's jets. A small sphere flies 48 moves of
// 8 units from its launch placement, spinning about its line of flight, then bursts into
// twenty fragments that scatter for 200 frames as point sprites. One shot lasts 501 updates;
// the ball is scenery and never touches the craft.
#pragma once

#include <windows.h>
#include <d3d9.h>
#include <d3dx9.h>

class CPlayerCraft;

constexpr int kEnergyFragments = 20;
constexpr unsigned kEnergyBurstTime = 50;   // shotTimer at the burst
constexpr unsigned kEnergyShotLength = 500; // above this the ball goes idle

struct EnergyBall {
  EnergyBall() {}  // constructs the members only; Create sets every field

  // Zeroes every field and creates the sphere (6 slices, 6 stacks); a sphere that cannot be
  // created stays NULL and the ball is never drawn, its shots running as usual.
  void Create(IDirect3DDevice9* device, float radius);
  // Starts a shot from `matrix` (its +Z axis the direction of flight) when idle.
  void Launch(D3DXMATRIX matrix);
  // One frame of the shot; the craft is not consulted.
  void Update(CPlayerCraft* craft);
  // Draws the sphere while shotTimer is below the burst (idle included).
  void Draw(IDirect3DDevice9* device);
  // Releases the sphere (NULL when it was never created).
  void ReleaseSphere();

  ID3DXMesh* sphere;
  DWORD shotTimer;
  int fragmentAges[kEnergyFragments];
  BYTE fragmentTextures[kEnergyFragments];
  D3DXVECTOR3 fragmentVelocities[kEnergyFragments];
  D3DXVECTOR3 fragmentPositions[kEnergyFragments];
  D3DXMATRIX world;  // fourth row the position, third row the direction of flight
};

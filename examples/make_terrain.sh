#!/bin/sh
# Writes the bundled example image, terrain.pgm: a synthetic shaded-relief scene of 320 x 256
# 16-bit samples (hills from layered value noise, a ridge, a winding valley and a lake) with
# the georeferencing comment records the tool reads. Deterministic: its own random sequence,
# no rand(), so every awk gives the same file.
#   sh make_terrain.sh > terrain.pgm
awk 'BEGIN {
  W = 320; H = 256
  # Lattice values from the minimal standard generator (16807 x mod 2^31 - 1): the products
  # stay below 2^53, so the sequence is exact in awk doubles.
  seed = 20240611
  for (i = 0; i <= 80; i++) for (j = 0; j <= 80; j++) {
    seed = (seed * 16807) % 2147483647
    lattice[i, j] = seed / 2147483647
  }
  pi = atan2(0, -1)

  # Elevation: four octaves of smoothly interpolated noise, a ridge from the north-west, a
  # winding valley and a flat lake in the south-east.
  for (y = 0; y < H; y++) for (x = 0; x < W; x++) {
    h = 0; amplitude = 1; cell = 96
    for (o = 0; o < 4; o++) {
      gx = x / cell + o * 7; gy = y / cell + o * 5
      ix = int(gx); iy = int(gy); fx = gx - ix; fy = gy - iy
      sx = fx ^ 3 * (fx * (6 * fx - 15) + 10); sy = fy ^ 3 * (fy * (6 * fy - 15) + 10)
      top = lattice[ix, iy] + sx * (lattice[ix + 1, iy] - lattice[ix, iy])
      bottom = lattice[ix, iy + 1] + sx * (lattice[ix + 1, iy + 1] - lattice[ix, iy + 1])
      h += amplitude * (top + sy * (bottom - top))
      amplitude *= 0.45; cell /= 2
    }
    ridge = 1.4 * exp(-((x - 0.8 * y - 40) ^ 2) / 900)
    valleyX = 200 + 40 * sin(y / 30)
    valley = 1.2 * exp(-((x - valleyX) ^ 2) / 250)
    elevation[x, y] = 3 * h + ridge - valley
  }

  low = 1e9; high = -1e9
  for (y = 0; y < H; y++) for (x = 0; x < W; x++) {
    if (elevation[x, y] < low) low = elevation[x, y]
    if (elevation[x, y] > high) high = elevation[x, y]
  }
  for (y = 0; y < H; y++) for (x = 0; x < W; x++)
    if ((x - 250) ^ 2 + (y - 205) ^ 2 < 900) elevation[x, y] = low

  # Shaded relief lit from the north-west, blended with the elevation for tone, then stretched
  # to the full 16-bit range.
  zenith = pi / 4; azimuth = 3 * pi / 4; relief = 18
  darkest = 1e9; brightest = -1e9
  for (y = 0; y < H; y++) for (x = 0; x < W; x++) {
    xl = x > 0 ? x - 1 : x; xr = x < W - 1 ? x + 1 : x
    yu = y > 0 ? y - 1 : y; yd = y < H - 1 ? y + 1 : y
    dx = relief * (elevation[xr, y] - elevation[xl, y]) / (xr - xl)
    dy = relief * (elevation[x, yd] - elevation[x, yu]) / (yd - yu)
    slope = atan2(sqrt(dx * dx + dy * dy), 1)
    aspect = atan2(dy, -dx)
    shade = cos(zenith) * cos(slope) + sin(zenith) * sin(slope) * cos(azimuth - aspect)
    if (shade < 0) shade = 0
    tone = 0.6 * shade + 0.4 * (elevation[x, y] - low) / (high - low)
    shaded[x, y] = tone
    if (tone < darkest) darkest = tone
    if (tone > brightest) brightest = tone
  }

  print "P2"
  print "# pixsiz 30.0"
  print "# lat0 46.5432"
  print "# lon0 8.1234"
  print "# date 10 42 7 14 6 2021"
  print W, H
  print 65535
  for (y = 0; y < H; y++) {
    line = ""
    for (x = 0; x < W; x++)
      line = line (x ? " " : "") int(65535 * (shaded[x, y] - darkest) / (brightest - darkest) + 0.5)
    print line
  }
}'

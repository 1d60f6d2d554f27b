# The header as written for pixsiz 30, then each input row with its samples in reverse order.
. "$E2E_LIB/generated_image.sh"
{
  printf 'P2\n#   Image from corvane if applicable rms=     0.000\n# date  0  0  0  1  1 1980\n'
  printf '# pixsiz   30.000\n# lat0    0.000\n# lon0    0.000\n 2200 2200\n 65535\n'
  mirrored_rows in.pgm
} > expected.pgm
cmp expected.pgm out.pgm

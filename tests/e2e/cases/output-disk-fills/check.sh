. "$E2E_LIB/generated_image.sh"
# The full image the run would have written; what reached the small file system must be its
# first bytes: at least "P2" and the first held block of 16384 bytes, and not all of it.
{
  printf 'P2\n#   Image from corvane if applicable rms=     0.000\n# date  0  0  0  1  1 1980\n'
  printf '# pixsiz    0.500\n# lat0    0.000\n# lon0    0.000\n 100 100\n 65535\n'
  mirrored_rows in.pgm
} > full.pgm
kept=$(stat -c %s small/out.pgm)
[ "$kept" -ge 16387 ] || { echo "only $kept bytes kept"; exit 1; }
[ "$kept" -lt "$(stat -c %s full.pgm)" ] || { echo "the whole image was kept"; exit 1; }
cmp -n "$kept" full.pgm small/out.pgm

mkdir small
mount -t tmpfs -o size=20k tmpfs small 2>/dev/null || { echo "cannot mount a small tmpfs here"; exit 77; }
# 100 x 100 samples, (131 r + 71 c) mod 65536: about 60 KB of output, three held blocks.
awk 'BEGIN {
  print "P2"; print "# pixsiz 0.5"; print "100 100"; print "65535"
  for (r = 1; r <= 100; r++) {
    line = ""
    for (c = 1; c <= 100; c++) line = line (c > 1 ? " " : "") ((131 * r + 71 * c) % 65536)
    print line
  }
}' > in.pgm

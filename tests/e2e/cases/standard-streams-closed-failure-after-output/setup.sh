mkdir small
mount -t tmpfs -o size=4k tmpfs small 2>/dev/null || { echo "cannot mount a small tmpfs here"; exit 77; }
# About 10 KB of output: held in one block until the close, which finds room for 4 KB only.
awk 'BEGIN { print "P2"; print "40 40"; print "65535"
  for (r = 1; r <= 40; r++) { line = ""; for (c = 1; c <= 40; c++) line = line " " (10000 + r * c); print line } }' > in.pgm

. "$E2E_LIB/generated_image.sh"
mkdir small
mount -t tmpfs -o size=20k tmpfs small 2>/dev/null || { echo "cannot mount a small tmpfs here"; exit 77; }
# About 60 KB of output: more than three held blocks.
write_image 100 100 0.5 131 71 > in.pgm

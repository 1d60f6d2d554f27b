. "$E2E_LIB/generated_image.sh"
write_image 2200 2200 30 37 101 > in.pgm

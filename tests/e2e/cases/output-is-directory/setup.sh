mkdir out.pgm

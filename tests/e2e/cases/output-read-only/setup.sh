chmod 444 out.pgm

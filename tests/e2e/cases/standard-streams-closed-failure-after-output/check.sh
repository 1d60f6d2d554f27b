# Neither a console line nor the report found its way into the images.
! grep -a -q -e 'Reading data' -e 'Runtime error' -e 'traceback' small/out.pgm in.pgm

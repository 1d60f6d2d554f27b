umount small

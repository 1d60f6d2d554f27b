mkdir locked
chmod 555 locked

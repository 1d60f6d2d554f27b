#!/usr/bin/env bash
# A stand-in for ssh, for the batch tests that need no real host: given as PARALLEL_SSH, it
# takes the options the batch passes to ssh and runs the command meant for the host here, with
# `sh -c`, as the login's shell would. Shared connections (ControlMaster, -f -N, -O) cost
# nothing: every session runs on its own, so a "connection" is only an answer. `-G` prints the
# configuration lines the batch reads (host and ciphers), from -c, -o Ciphers= or a Ciphers line
# of the -F file, else the default list of today's ssh.
#
# Environment: SSH_STANDIN_LOG, a file that gets each call's arguments, one call a line (a line
# end in them as \n);
# SSH_STANDIN_DOWN, logins that cannot be reached (separated by blanks): ssh's refusal, status
# 255.
set -euo pipefail

default_ciphers=chacha20-poly1305@openssh.com,aes128-ctr,aes192-ctr,aes256-ctr,aes128-gcm@openssh.com,aes256-gcm@openssh.com

if [[ -n ${SSH_STANDIN_LOG-} ]]; then
  all=$*
  printf '%s\n' "${all//$'\n'/\\n}" >>"$SSH_STANDIN_LOG"
fi

ciphers=""
config=""
control=""
print_config=0
no_command=0
# ssh's options that take a value, as one word (-p22) or the next.
with_value=BbcDEeFIiJLlmOopQRSWw

# take_option NAME VALUE: what the stand-in keeps of an option with a value.
take_option() {
  case $1 in
    c) ciphers=$2 ;;
    F) config=$2 ;;
    O) control=$2 ;;
    o)
      local name=${2%%=*}
      [[ ${name,,} != ciphers ]] || ciphers=${2#*=}
      ;;
  esac
}

while (($#)) && [[ $1 == -?* ]]; do
  word=${1#-}
  shift
  while [[ -n $word ]]; do
    letter=${word:0:1}
    word=${word:1}
    if [[ $with_value == *"$letter"* ]]; then
      if [[ -z $word ]]; then
        (($#)) || { echo "ssh: option -$letter needs a value" >&2; exit 255; }
        word=$1
        shift
      fi
      take_option "$letter" "$word"
      word=""
    else
      case $letter in
        G) print_config=1 ;;
        N) no_command=1 ;;
      esac
    fi
  done
done
(($#)) || { echo "usage: ssh_standin.sh [options] LOGIN [COMMAND...]" >&2; exit 255; }
login=$1
shift

if ((print_config)); then
  if [[ -z $ciphers && -n $config && -r $config ]]; then
    ciphers=$(sed -n 's/^[[:space:]]*[Cc][Ii][Pp][Hh][Ee][Rr][Ss][[:space:]=]\+//p' "$config" |
      head -n 1)
  fi
  printf 'host %s\nciphers %s\n' "$login" "${ciphers:-$default_ciphers}"
  exit 0
fi
# A control command (-O exit, -O check) answers for a connection that costs nothing.
[[ -z $control ]] || exit 0
for down in ${SSH_STANDIN_DOWN-}; do
  if [[ $down == "$login" ]]; then
    echo "ssh: connect to host $login port 22: Connection refused" >&2
    exit 255
  fi
done
((no_command == 0)) || exit 0
# ssh joins the words of the command with blanks for the login's shell.
exec sh -c "$*"

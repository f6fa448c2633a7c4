#!/bin/sh
# KurvexUpdate: puts the file server's newer copies of Kurvex in place, in the folder this
# helper is installed in, when that folder needs the administrator's rights.
#
#   KurvexUpdate [--wait PID] [--report FILE] [--id TEXT] STEP... [--then PROGRAM ARG...]
#       Run as the user. Waits (at most a minute) for the program PID to end, then runs the
#       install below through pkexec and waits for it. A failure is told on the terminal, on the
#       desktop and in FILE ("TEXT" on its first line, the reason on the second), which the
#       program's next start shows. Then PROGRAM is started again with its ARGs, as the user.
#   KurvexUpdate --install STEP...
#       The install itself, as pkexec runs it.
#
# A STEP is "--copy NAME SHA256 SOURCE" (SOURCE replaces NAME; its content must have that
# SHA-256) or "--remove NAME". NAME is one of the program's own file names in this folder,
# nothing else. The install reads every SOURCE with the rights of the user who asked, never with
# the administrator's, and only when it is a regular file, stages all copies beside their
# targets, checks each against its SHA-256 and puts them in place only when all of them arrived
# whole; a failure leaves no staged copy behind.

set -u

fail() {
	echo "$1" >&2
	exit 1
}

# The program's own file names: nothing else in this folder is ever written or removed.
allowed_name() {
	case $1 in
	Kurvex | Kurvex.jpn | Kurvex.chm | Kurvex.hlp | Kurvex.cnt | Kurvex.txt | KurvexSelvane | Hovrin | libZantor.so)
		return 0 ;;
	esac
	return 1
}

# Runs a command with the rights of the user who asked pkexec for this install.
as_user() {
	if [ "$(id -u)" = 0 ] && [ -n "${PKEXEC_UID:-}" ] && [ "$PKEXEC_UID" != 0 ]; then
		gid=$(getent passwd "$PKEXEC_UID" | cut -d: -f4)
		[ -n "$gid" ] || return 1
		setpriv --reuid="$PKEXEC_UID" --regid="$gid" --init-groups -- "$@"
	else
		"$@"
	fi
}

# check_steps STEP...: every step well formed, before anything is touched.
check_steps() {
	[ $# -gt 0 ] || fail "nothing to install."
	while [ $# -gt 0 ]; do
		case $1 in
		--copy)
			[ $# -ge 4 ] || fail "a copy without its name, SHA-256 and source."
			allowed_name "$2" || fail "$2 is no file of the program."
			case $3 in
			*[!0-9a-f]*) fail "$3 is no SHA-256." ;;
			esac
			[ ${#3} -eq 64 ] || fail "$3 is no SHA-256."
			case $4 in
			/*) ;;
			*) fail "$4 is no absolute path." ;;
			esac
			shift 4 ;;
		--remove)
			[ $# -ge 2 ] || fail "a removal without its name."
			allowed_name "$2" || fail "$2 is no file of the program."
			shift 2 ;;
		*)
			fail "$1 is no step." ;;
		esac
	done
}

# stage STEP...: each copy as "$dir/.NAME.kvupdate", checked against its SHA-256, with the mode,
# owner and date it is to have. A source is read only when it is a regular file, and opened
# without blocking all the same: a pipe put in its place in between must not hold this part.
stage() {
	while [ $# -gt 0 ]; do
		if [ "$1" = --remove ]; then
			shift 2
			continue
		fi
		name=$2 sum=$3 source=$4
		shift 4
		staged="$dir/.$name.kvupdate"
		if ! as_user test -f "$source"; then
			if as_user test -e "$source"; then
				echo "$source is no regular file." >&2
			else
				echo "$source could not be read." >&2
			fi
			return 1
		fi
		rm -f -- "$staged"
		(umask 077 && as_user dd if="$source" iflag=nonblock bs=64K status=none > "$staged") 2>/dev/null ||
			{ echo "$source could not be read." >&2; return 1; }
		[ "$(sha256sum < "$staged" | cut -d' ' -f1)" = "$sum" ] ||
			{ echo "$source changed after it was looked at." >&2; return 1; }
		if [ -e "$dir/$name" ]; then
			chmod --reference="$dir/$name" -- "$staged" && chown --reference="$dir/$name" -- "$staged" ||
				{ echo "$dir/$name could not be replaced." >&2; return 1; }
		else
			case $name in
			Kurvex | Hovrin | libZantor.so) chmod 755 -- "$staged" ;;
			*) chmod 644 -- "$staged" ;;
			esac
		fi
		# The copy keeps the server copy's date, so the next start finds nothing newer.
		when=$(as_user stat -c %Y -- "$source") && touch -d "@$when" -- "$staged" ||
			{ echo "$source could not be read." >&2; return 1; }
	done
}

# copy_names STEP...: the names the copies go to.
copy_names() {
	while [ $# -gt 0 ]; do
		if [ "$1" = --remove ]; then
			shift 2
		else
			echo "$2"
			shift 4
		fi
	done
}

# put STEP...: replaces each target by its staged copy, removes what is to go.
put() {
	while [ $# -gt 0 ]; do
		if [ "$1" = --remove ]; then
			rm -f -- "$dir/$2" || return 1
			shift 2
			continue
		fi
		mv -f -- "$dir/.$2.kvupdate" "$dir/$2" || return 1
		shift 4
	done
}

# unstage: removes the staged copy of every copy step, whether this run or an earlier one that
# was killed left it. The names are the program's own (allowed_name), so they split on blanks
# safely.
unstage() {
	for name in $staged_names; do
		rm -f -- "$dir/.$name.kvupdate"
	done
	staged_names=
}

install_steps() {
	# Nothing of the caller's environment steers the administrator's part.
	PATH=/usr/sbin:/usr/bin:/sbin:/bin
	export PATH
	umask 022
	case $0 in
	/*) ;;
	*) fail "the helper must be started by its full path." ;;
	esac
	dir=${0%/*}
	[ -n "$dir" ] || dir=/
	check_steps "$@"
	# The folder and the helper must be the administrator's alone to change.
	[ -z "$(find "$dir" "$0" -maxdepth 0 -perm /022 2>/dev/null)" ] ||
		fail "$dir can be changed by others than its owner."
	# Whatever ends this part before the copies are in place, a failure or a signal, takes
	# the staged copies with it.
	staged_names=$(copy_names "$@")
	trap unstage EXIT
	trap 'exit 1' HUP INT TERM
	stage "$@" || exit 1
	put "$@" || fail "the program's files could not be replaced."
	staged_names=
	exit 0
}

if [ "${1:-}" = --install ]; then
	shift
	install_steps "$@"
fi

pid='' report='' id=''
while [ $# -gt 0 ]; do
	case $1 in
	--wait) pid=${2:-} ; shift 2 ;;
	--report) report=${2:-} ; shift 2 ;;
	--id) id=${2:-} ; shift 2 ;;
	*) break ;;
	esac
done

# tell REASON: on the terminal, in the report the program's next start shows, and on the desktop.
tell() {
	echo "Kurvex: the update from the file server failed: $1" >&2
	if [ -n "$report" ]; then
		printf '%s\n%s\n' "$id" "$1" > "$report.part" && mv -f -- "$report.part" "$report"
	fi
	if command -v notify-send >/dev/null 2>&1; then
		notify-send 'Kurvex' "The update from the file server failed: $1" >/dev/null 2>&1
	fi
}

# install_elevated STEP... [--then PROGRAM ARG...]: the steps alone, through pkexec; prints why it failed.
install_elevated() {
	n=$#
	while [ "$n" -gt 0 ]; do
		a=$1
		shift
		n=$((n - 1))
		if [ "$a" = --then ]; then
			shift "$n"
			break
		fi
		set -- "$@" "$a"
	done
	if command -v pkexec >/dev/null 2>&1; then
		out=$(pkexec "$0" --install "$@" 2>&1 >/dev/null)
	else
		out=$("$0" --install "$@" 2>&1 >/dev/null)
	fi
	case $? in
	0) return 0 ;;
	126 | 127) echo "the administrator's rights were not given." ;;
	*) printf '%s\n' "$out" | tail -n 1 ;;
	esac
	return 1
}

# restart STEP... [--then PROGRAM ARG...]: starts the program again as the user, when asked.
restart() {
	while [ $# -gt 0 ] && [ "$1" != --then ]; do
		shift
	done
	[ $# -gt 1 ] || return 0
	shift
	"$@" > /dev/null 2>&1 &
}

case $0 in
/*) ;;
*)
	tell "the helper was not started by its full path."
	exit 1 ;;
esac

if [ -n "$pid" ]; then
	n=0
	while kill -0 "$pid" 2>/dev/null; do
		if [ "$n" -ge 60 ]; then
			tell "the program did not end."
			exit 1
		fi
		n=$((n + 1))
		sleep 1
	done
fi

if reason=$(install_elevated "$@"); then
	restart "$@"
	exit 0
fi
tell "$reason"
# The program started again after a failure goes on as it is and tells the report.
KURVEX_UPDATE_FAILED=1
export KURVEX_UPDATE_FAILED
restart "$@"
exit 1

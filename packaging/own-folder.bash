# A folder that the packaging scripts publish files into, and keep a record
# of there (.now-written): they replace or remove only the files it names,
# and refuse a folder that holds anything else. Sourced by packaging/release
# and packaging/repository.
#
#   own_lock FOLDER         takes FOLDER's lock for the rest of the run, or fails
#   own_claim FOLDER        refuses FOLDER if it holds what no run wrote there;
#                           else finishes or clears what a stopped run left
#   own_move_in FOLDER SOURCE NAME...
#                           (after own_claim) puts SOURCE's files NAME... (paths
#                           below SOURCE) in place of the recorded ones, in that
#                           order: whole, or FOLDER as it was (own_error
#                           then says why: a full disk, say)
#
# A move-in first copies the new files into .now-written.new beside the old
# ones, then records that it moves them, then renames them in one by one
# and removes the old ones, then records the new files alone. Ctrl-C,
# SIGTERM and SIGHUP wait for the renames; a run killed during them (or a
# lost power) leaves the record saying so, and the next claim finishes it.
own_record=.now-written
# What begins each line that these functions say (the caller's name), and
# what kind of folder the caller makes (release, repository): a folder of
# one kind is no folder of the other.
says=${says:-}
own_kind=${own_kind:-}
own_files=() own_moving=()

# own_name NAME: whether NAME is a path that a record may hold: plain names,
# none hidden, separated by slashes.
own_name() { [[ $1 =~ ^[A-Za-z0-9_+][A-Za-z0-9._+-]*(/[A-Za-z0-9_+][A-Za-z0-9._+-]*)*$ ]]; }

# own_read FOLDER: own_files and own_moving from FOLDER's record (none if it
# has none); fails on a record that is not one.
own_read() {
	own_files=() own_moving=() own_recorded_kind=
	local record=$1/$own_record kind name first=1
	[ -e "$record" ] || [ -L "$record" ] || return 0
	[ -f "$record" ] && ! [ -L "$record" ] || return 1
	while IFS=' ' read -r kind name; do
		if [ -n "$first" ]; then
			[ "$kind" = '#' ] || return 1
			first=
			continue
		fi
		case $kind in
		kind) own_recorded_kind=$name; continue ;;
		esac
		own_name "$name" || return 1
		case $kind in
		file) own_files+=("$name") ;;
		moving) own_moving+=("$name") ;;
		*) return 1 ;;
		esac
	done <"$record"
	[ -z "$first" ]
}

# own_write FOLDER: the record of own_files and own_moving, replacing the
# earlier one at once, and on the disk before anything else changes; where
# it cannot be written, the earlier one stays, and own_error says why.
own_write() {
	local name text tmp=$1/$own_record.tmp
	text='# The files that now'"'"'s packaging scripts wrote here: they replace or remove only these.'$'\n'
	[ -z "$own_kind" ] || text+="kind $own_kind"$'\n'
	for name in "${own_files[@]}"; do text+="file $name"$'\n'; done
	for name in "${own_moving[@]}"; do text+="moving $name"$'\n'; done
	# One write, whose failure (a full disk) is seen, and said once.
	if own_error=$( { printf '%s' "$text" >"$tmp" && sync -- "$tmp" && mv -f -- "$tmp" "$1/$own_record" && sync -- "$1"; } 2>&1); then
		return 0
	fi
	own_error=$(own_reason "$own_error")
	rm -f -- "$tmp"
	return 1
}

# own_reason MESSAGES: the reason that the first of a tool's error messages
# gives, after its last colon ("No space left on device").
own_reason() {
	local first=${1%%$'\n'*}
	echo "${first##*: }"
}

# own_listed NAME LIST...: whether NAME is among LIST.
own_listed() {
	local name=$1 item
	shift
	for item; do [ "$item" != "$name" ] || return 0; done
	return 1
}

own_lock() {
	exec {own_lock_fd}<"$1" && flock -n "$own_lock_fd"
}

# own_holds NAME: whether NAME is a recorded file, or a folder of one.
own_holds() {
	local name=$1 item
	for item in "${own_files[@]}" "${own_moving[@]}"; do
		[ "$item" != "$name" ] && [[ $item != "$name"/* ]] || return 0
	done
	return 1
}

own_claim() {
	local folder=$1 entry name recorded=
	if ! own_read "$folder"; then
		echo "$says$folder/$own_record is not a record of these scripts: give a new or empty folder" >&2
		return 1
	fi
	# A copy that a stopped run left is its own: not looked into.
	local copy=()
	[ ! -e "$folder/$own_record" ] || { recorded=1; copy=(-name "$own_record.new" -prune -o); }
	if [ -n "$recorded" ] && [ "$own_recorded_kind" != "$own_kind" ]; then
		echo "$says$folder is no ${own_kind:-plain} folder of these scripts (its record says: ${own_recorded_kind:-no kind}): give another folder" >&2
		return 1
	fi
	while IFS= read -r -d '' entry; do
		name=${entry#"$folder"/}
		case $name in
		"$own_record") continue ;;
		"$own_record.tmp" | "$own_record.new") [ -z "$recorded" ] || continue ;;
		esac
		if [ -L "$entry" ] || ! { [ -f "$entry" ] && own_listed "$name" "${own_files[@]}" "${own_moving[@]}"; } &&
			! { [ -d "$entry" ] && own_holds "$name"; }; then
			echo "$says$folder holds $name, which these scripts did not write there (they replace only the files that their record, $own_record, names): give a new or empty folder, or one that they made" >&2
			return 1
		fi
	done < <(find "$folder" -mindepth 1 "${copy[@]}" -print0)
	rm -f -- "$folder/$own_record.tmp"
	if [ ${#own_moving[@]} -gt 0 ]; then
		own_finish "$folder" || { echo "${says}cannot finish the move-in that a stopped run began in $folder" >&2; return 1; }
		echo "${says}finished the move-in of a run that was stopped: $folder holds that release whole" >&2
	elif [ -e "$folder/$own_record.new" ]; then
		rm -rf -- "$folder/$own_record.new"
		echo "${says}removed the copy that a stopped run left in $folder: it holds what it held before that run" >&2
	fi
}

# own_finish FOLDER: renames own_moving in from the copy, in their order,
# removes the recorded files that are not among them, and records them.
own_finish() {
	local folder=$1 staging=$1/$own_record.new name
	for name in "${own_moving[@]}"; do
		[ ! -e "$staging/$name" ] || { { [[ $name != */* ]] || mkdir -p -- "$folder/${name%/*}"; } &&
			mv -f -- "$staging/$name" "$folder/$name"; } || return 1
	done
	for name in "${own_files[@]}"; do
		own_listed "$name" "${own_moving[@]}" && continue
		rm -f -- "$folder/$name" || return 1
		# Its folders too, where nothing else is in them now.
		while [[ $name == */* ]]; do
			name=${name%/*}
			rmdir -- "$folder/$name" 2>/dev/null || break
		done
	done
	own_files=("${own_moving[@]}")
	own_moving=()
	own_write "$folder" && rm -rf -- "$staging"
}

own_move_in() {
	local folder source staging name made_record= stopped=
	own_error=
	folder=$(realpath -- "$1") && source=$(realpath -- "$2") || return 1
	staging=$folder/$own_record.new
	shift 2
	for name; do
		own_name "$name" || { own_error="no name for a published file: $name"; return 1; }
	done
	if [ ! -e "$folder/$own_record" ]; then
		own_files=() own_moving=()
		own_write "$folder" || return 1
		made_record=1
	fi
	rm -rf -- "$staging"
	# own_undo: the folder as it was, where the copy or the record failed.
	own_undo() {
		rm -rf -- "$staging" "$folder/$own_record.tmp"
		[ -z "$made_record" ] || rm -f -- "$folder/$own_record"
	}
	if ! own_error=$( { mkdir -- "$staging" && (cd "$source" && cp --parents -- "$@" "$staging/") &&
		(cd "$staging" && sync -- "$@" .); } 2>&1); then
		own_error=$(own_reason "$own_error")
		own_undo
		return 1
	fi
	trap 'stopped=1' INT TERM HUP
	local earlier=("${own_files[@]}")
	own_moving=("$@")
	for name; do
		own_listed "$name" "${own_files[@]}" || own_files+=("$name")
	done
	if ! own_write "$folder"; then
		own_files=("${earlier[@]}") own_moving=()
		own_undo
		trap - INT TERM HUP
		return 1
	fi
	own_finish "$folder" || { own_error=${own_error:-a file could not be moved in}; trap - INT TERM HUP; return 1; }
	trap - INT TERM HUP
	if [ -n "$stopped" ]; then
		echo "${says}stopped, once the new files were in place: $folder holds them whole" >&2
		exit 130
	fi
}

# The show's frame numbers, from the show's plan (src/show/show_plan.h) as
# `fbdemo-sink --plan` prints it (sourced, not run). Frames count from 1, in the show with
# both optional pictures. Load the plan once, then ask:
#   plan_load SINK              reads the plan from the frame sink SINK (status 1 if it cannot)
#   plan_first KEY, plan_last KEY, plan_sample KEY
#                               the first, last and sampled frame of step KEY ("fire",
#                               "tunnel", "welcome-in", ...; see the plan)
#   plan_frames [all|none]      the frames of the show with both pictures, or with neither
#   plan_pauses                 a line "FRAME SECONDS" for each pause: the frame that stays
#                               up, and for how long
#   plan_video_index N FPS      the frame (from 0) of a recording at FPS that shows frame N:
#                               each pause repeats its frame SECONDS x FPS times
#   plan_samples                a line "FRAME SCENE" for each scene the contact sheet shows

plan_load() {
    PLAN=$("$1" --plan) && [ -n "$PLAN" ] || {
        echo "cannot read the show's plan from $1 --plan" >&2
        return 1
    }
}
plan_field() { awk -v k="$1" -v f="$2" '$1 == k { print $f; found = 1 } END { exit !found }' <<<"$PLAN"; }
plan_first() { plan_field "$1" 2; }
plan_last() { plan_field "$1" 3; }
plan_sample() { plan_field "$1" 4; }
plan_frames() {
    awk -v which="${1:-all}" 'which == "all" || $6 == "-" { n += $3 - $2 + 1 } END { print n }' <<<"$PLAN"
}
plan_pauses() { awk '$5 > 0 { print $3, $5 }' <<<"$PLAN"; }
plan_video_index() {
    awk -v n="$1" -v fps="$2" '$5 > 0 && n > $3 { i += $5 * fps } END { print n - 1 + i }' <<<"$PLAN"
}
plan_samples() {
    awk '$4 > 0 { s = $7; for (i = 8; i <= NF; i++) s = s " " $i; print $4, s }' <<<"$PLAN"
}

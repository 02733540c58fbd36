"""Batch schedulers: the Slurm scripts of a planned chunk job. A job array renders the
chunks, one task each (the task's index is the chunk's number), and a join step, run
once the array has succeeded, is the command that planned it, less --plan."""
import os
import shlex

from .output import atomic_output


def write_scripts(job_path, todo, worker, join):
    """Writes chunks.sbatch (an array of the chunks `todo`, each running `worker`) and
    join.sbatch (running `join`) beside the job; returns their paths. Both run in the
    folder the plan was made in, so that the names it was given mean the same."""
    folder = os.path.dirname(job_path)
    here = os.getcwd()
    array = os.path.join(folder, "chunks.sbatch")
    if todo:
        write_script(array, "vesko-film-chunks", here,
                     ["--array=" + ",".join(map(str, todo)),
                      "--output=" + os.path.join(folder, "slurm-chunk-%a.out")],
                     # SLURM_ARRAY_TASK_ID tells the worker which chunk is its own.
                     worker)
    join_path = os.path.join(folder, "join.sbatch")
    write_script(join_path, "vesko-film-join", here,
                 ["--output=" + os.path.join(folder, "slurm-join.out")], join)
    return array, join_path


def write_script(path, name, folder, options, command):
    options = [f"--job-name={name}", f"--chdir={folder}"] + options
    lines = ["#!/bin/sh"] + [f"#SBATCH {shlex.quote(option)}" for option in options]
    lines += ["exec " + shlex.join(command)]
    with atomic_output(path) as temporary:
        with open(temporary, "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
